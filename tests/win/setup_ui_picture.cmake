# The picture test reads the side picture from setup.exe, built beside it.
add_dependencies(setup_ui_picture_test setup)
