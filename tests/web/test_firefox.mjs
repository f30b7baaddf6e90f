// The page's tests in Firefox ESR (Debian's, headless): suite.mjs for this engine.
import { engineSuite } from "./suite.mjs";

engineSuite("firefox");
