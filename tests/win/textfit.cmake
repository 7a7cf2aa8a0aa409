# The text-fit tests of the uninstaller and the extractor: the uninstaller's runs unsetup.exe
# and reads Language.dll, both built beside it; the extractor's holds the extractor's own
# dialogs (extractor.rc) among its resources.
add_dependencies(unsetup_textfit_test unsetup Language)
target_sources(extractor_textfit_test PRIVATE ${CMAKE_SOURCE_DIR}/extractor/ui/extractor.rc)
