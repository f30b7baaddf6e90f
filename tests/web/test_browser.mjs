// The page's tests in Chromium (Debian's, headless): suite.mjs for this engine.
import { engineSuite } from "./suite.mjs";

engineSuite("chromium");
