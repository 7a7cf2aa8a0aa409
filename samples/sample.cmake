# The sample product and its installation set. Included from the root CMakeLists.txt.
#
# Every build makes the product's portable part (sample_core, tested natively). The Windows
# builds make the program, Svatky.exe, and the set around it: setup.exe, the uninstaller, Language.dll, the
# script, the package, the texts and the pictures. The 32-bit build's set is the product,
# build/sample; the 64-bit build's, build/win64/sample, is the one the demo and the tests run
# under wine64.
#
# The package is packed from a staged copy of samples/ (setup.manifest and files/) with the
# program and the uninstaller just built lying at program/Svatky.exe and
# program/unsetup.exe, where the manifest names them.
#
# The set's script is the build's SETUP.ISS (the uninstaller's registration added to it).
#
# The stage is a complete project for `parvane build` (the script, the texts and the pictures
# beside it too), which makes the sample's single-file installer from it with this build's
# setup.exe, extractor.exe and language table: build/sample-installer/Install.exe for the
# 32-bit build, build/win64/sample-installer/Install.exe for the 64-bit one. It shows the
# extractor's main dialog, so the user sees the unpacking before setup starts.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/program ${CMAKE_BINARY_DIR}/samples/program)
if(NOT WIN32)
  return()
endif()

set(src ${CMAKE_CURRENT_LIST_DIR})
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(set_dir ${CMAKE_BINARY_DIR}/../sample)
  set(installer_dir ${CMAKE_BINARY_DIR}/../sample-installer)
else()
  set(set_dir ${CMAKE_BINARY_DIR}/sample)
  set(installer_dir ${CMAKE_BINARY_DIR}/sample-installer)
endif()
set(stage ${CMAKE_BINARY_DIR}/samples/stage)
get_property(tool GLOBAL PROPERTY PARVANE_HOST_TOOL)
file(GLOB_RECURSE files CONFIGURE_DEPENDS ${src}/files/*)

# Texts and pictures that lie beside setup.exe.
set(copied)
foreach(item licence.txt readme.txt pictures/uvod.jpg pictures/pozadi.jpg)
  get_filename_component(name ${item} NAME)
  add_custom_command(
    OUTPUT ${set_dir}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${set_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${src}/${item} ${set_dir}/${name}
    DEPENDS ${src}/${item}
    COMMENT "Sample set: ${name}"
    VERBATIM)
  list(APPEND copied ${set_dir}/${name})
endforeach()

add_custom_command(
  OUTPUT ${set_dir}/setup.pak
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/program ${set_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${src}/files ${stage}/files
  COMMAND ${CMAKE_COMMAND} -E copy ${src}/setup.iss ${src}/setup.manifest ${src}/licence.txt
          ${src}/readme.txt ${src}/pictures/uvod.jpg ${src}/pictures/pozadi.jpg ${stage}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Svatky> ${stage}/program/Svatky.exe
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:unsetup> ${stage}/program/unsetup.exe
  COMMAND ${tool} pak create ${stage}/setup.manifest ${set_dir}/setup.pak
  BYPRODUCTS ${stage}/setup.iss
  DEPENDS host_parvane ${tool} Svatky unsetup ${src}/setup.iss ${src}/setup.manifest ${files}
          ${src}/licence.txt ${src}/readme.txt ${src}/pictures/uvod.jpg ${src}/pictures/pozadi.jpg
  COMMENT "Sample set: packing setup.pak"
  VERBATIM)

add_custom_command(
  OUTPUT ${set_dir}/setup.exe ${set_dir}/Language.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${set_dir}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:setup> ${set_dir}/setup.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/Language.dll ${set_dir}/Language.dll
  DEPENDS setup Language ${CMAKE_BINARY_DIR}/Language.dll
  COMMENT "Sample set: setup.exe and Language.dll"
  VERBATIM)

add_custom_command(
  OUTPUT ${installer_dir}/Install.exe
  COMMAND ${tool} build ${stage} ${installer_dir} --language ${PARVANE_LANGUAGE_DIR}
          --machine ${PARVANE_LANGUAGE_MACHINE} --setup $<TARGET_FILE:setup>
          --stub $<TARGET_FILE:extractor> --unsetup $<TARGET_FILE:unsetup> --title "Kalendář svátků 1.0" --dialog
          --description "Instalace kalendáře svátků Svatky 1.0" --start-caption "&Instalovat"
          --about "Kalendář svátků: ukázkový produkt instalátoru Parvane."
  BYPRODUCTS ${installer_dir}/SETUP.ISS
  DEPENDS ${set_dir}/setup.pak host_parvane ${tool} setup extractor unsetup ${PARVANE_LANGUAGE_DIR}/texts.txt
          ${PARVANE_LANGUAGE_DIR}/english.ico ${PARVANE_LANGUAGE_DIR}/czech.ico
  COMMENT "Sample installer: Install.exe"
  VERBATIM)

# The set's script is the one the build made: in Windows-1250, with the uninstaller's
# registration that RegisterUninstaller=1 asks for.
add_custom_command(
  OUTPUT ${set_dir}/setup.iss
  COMMAND ${CMAKE_COMMAND} -E copy ${installer_dir}/SETUP.ISS ${set_dir}/setup.iss
  DEPENDS ${installer_dir}/Install.exe
  COMMENT "Sample set: setup.iss"
  VERBATIM)

add_custom_target(sample ALL
  DEPENDS ${set_dir}/setup.pak ${set_dir}/setup.exe ${set_dir}/Language.dll ${set_dir}/setup.iss ${copied}
          ${installer_dir}/Install.exe)
