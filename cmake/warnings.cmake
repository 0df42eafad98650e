# One warning set for all project code; third-party code (GoogleTest) is built without it.
add_library(tovu_warnings INTERFACE)
target_compile_options(tovu_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused -Woverloaded-virtual
  -Wimplicit-fallthrough -Wno-missing-field-initializers)
if(TOVU_WERROR)
  target_compile_options(tovu_warnings INTERFACE -Werror)
endif()

# The core runs without exceptions: results and the error state carry failures.
add_library(tovu_core_flags INTERFACE)
target_compile_options(tovu_core_flags INTERFACE -fno-exceptions)
target_link_libraries(tovu_core_flags INTERFACE tovu_warnings)
