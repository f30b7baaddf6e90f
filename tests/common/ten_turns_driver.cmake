# kodrell_ten_turns: the game's own main(), renamed, run with the guess
# counter set in advance (ten_turns_driver.cpp), so that the end after the
# tenth turn is reached without play. Built for the native tests and, on
# Windows, for the forge's MSVC job (preset msvc).
add_library(kodrell_main_renamed OBJECT ${PROJECT_SOURCE_DIR}/src/main.cpp)
target_compile_definitions(kodrell_main_renamed PRIVATE main=kodrell_main)
target_link_libraries(kodrell_main_renamed PRIVATE kodrell_flags)
add_executable(kodrell_ten_turns ${PROJECT_SOURCE_DIR}/tests/common/ten_turns_driver.cpp)
target_include_directories(kodrell_ten_turns PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(kodrell_ten_turns PRIVATE kodrell_main_renamed kodrell_flags)
