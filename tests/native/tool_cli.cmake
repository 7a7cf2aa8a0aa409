# The command-line test runs the built program itself, as a user would.
target_compile_definitions(tool_cli_test PRIVATE PARVANE_EXE="$<TARGET_FILE:parvane>")
add_dependencies(tool_cli_test parvane)
