# The page's scenarios in Firefox and WebKit (engines.test.mjs, through
# engines.mjs): each engine its own test, registered only where its tools
# are; a missing tool is a warning, not a stop.

find_program(KODRELL_FIREFOX NAMES firefox-esr)
find_program(KODRELL_WEBKIT_DRIVER NAMES WebKitWebDriver)
find_program(KODRELL_XVFB NAMES Xvfb)

# Firefox: Debian's firefox-esr, headless, driven by puppeteer-core.
if(KODRELL_FIREFOX)
  add_test(NAME web_firefox
    COMMAND ${KODRELL_NODE} --test ${CMAKE_CURRENT_SOURCE_DIR}/engines.test.mjs)
  set_tests_properties(web_firefox PROPERTIES
    TIMEOUT 120
    ENVIRONMENT "${KODRELL_WEB_TEST_ENVIRONMENT};KODRELL_ENGINE=firefox;\
KODRELL_FIREFOX=${KODRELL_FIREFOX}")
else()
  message(WARNING "The browser test web_firefox (make test-web) needs firefox-esr; it is left "
                  "out. Run: bash tools/install-deps.sh browsers")
endif()

# WebKit: WebKitGTK's WebKitWebDriver, driven by selenium-webdriver, on an
# Xvfb display of the test's own.
if(KODRELL_WEBKIT_DRIVER AND KODRELL_XVFB)
  add_test(NAME web_webkit
    COMMAND ${KODRELL_NODE} --test ${CMAKE_CURRENT_SOURCE_DIR}/engines.test.mjs)
  set_tests_properties(web_webkit PROPERTIES
    TIMEOUT 120
    ENVIRONMENT "${KODRELL_WEB_TEST_ENVIRONMENT};KODRELL_ENGINE=webkit;\
KODRELL_WEBKIT_DRIVER=${KODRELL_WEBKIT_DRIVER};KODRELL_XVFB=${KODRELL_XVFB}")
else()
  message(WARNING "The browser test web_webkit (make test-web) needs WebKitWebDriver "
                  "(webkit2gtk-driver) and Xvfb (xvfb); it is left out. "
                  "Run: bash tools/install-deps.sh browsers")
endif()
