// The page's tests in WebKitGTK (Debian's, on an Xvfb display): suite.mjs for this engine.
import { engineSuite } from "./suite.mjs";

engineSuite("webkit");
