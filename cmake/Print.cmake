# The print library's outside parts: libcups for printers and, with
# ORVENT_WITH_UNO, the office's UNO C++ bindings. Included from src/ right
# after orvent_print is defined; its sources are in orvent_print_archive.

find_path(CUPS_INCLUDE_DIR cups/cups.h REQUIRED)
find_library(CUPS_LIBRARY cups REQUIRED)
target_include_directories(orvent_print_archive PRIVATE ${CUPS_INCLUDE_DIR})
target_link_libraries(orvent_print_archive PRIVATE ${CUPS_LIBRARY})
# Templates of the source tree, for builds that were not installed (__FILE__
# may be relative to the build folder, e.g. under ccache).
target_compile_definitions(orvent_print_archive PRIVATE ORVENT_SOURCE_TEMPLATES="${CMAKE_SOURCE_DIR}/data/templates")

if(ORVENT_WITH_UNO)
  set(ORVENT_OFFICE_PROGRAM /usr/lib/libreoffice/program)
  set(ORVENT_OFFICE_SDK /usr/lib/libreoffice/sdk)
  set(_uno_inc ${CMAKE_BINARY_DIR}/uno-inc)
  set(_uno_stamp ${_uno_inc}/com/sun/star/frame/Desktop.hpp)
  set(_types ${ORVENT_OFFICE_PROGRAM}/types.rdb ${ORVENT_OFFICE_PROGRAM}/types/offapi.rdb)
  foreach(_f ${ORVENT_OFFICE_SDK}/bin/cppumaker ${_types} /usr/include/libreoffice/sal/types.h)
    if(NOT EXISTS ${_f})
      message(FATAL_ERROR "ORVENT_WITH_UNO: ${_f} is missing (run scripts/setup or configure with -DORVENT_WITH_UNO=OFF)")
    endif()
  endforeach()
  # The SDK ships no generated headers: make them from the type registries.
  add_custom_command(
    OUTPUT ${_uno_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_uno_inc}
    COMMAND ${ORVENT_OFFICE_SDK}/bin/cppumaker -Gc -O ${_uno_inc} ${_types}
    DEPENDS ${_types}
    COMMENT "Generating UNO C++ headers"
    VERBATIM)
  add_custom_target(orvent_uno_headers DEPENDS ${_uno_stamp})
  add_dependencies(orvent_print_archive orvent_uno_headers)

  # Only the engine's own sources see the UNO headers and defines.
  file(GLOB _uno_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/print/LibreOffice*.cpp)
  set_source_files_properties(${_uno_src} TARGET_DIRECTORY orvent_print_archive PROPERTIES
    INCLUDE_DIRECTORIES "${_uno_inc};/usr/include/libreoffice"
    COMPILE_DEFINITIONS "LINUX;UNX;CPPU_ENV=gcc3"
    COMPILE_OPTIONS "-Wno-deprecated-declarations"
    OBJECT_DEPENDS ${_uno_stamp})
  target_compile_definitions(orvent_print_archive PUBLIC ORVENT_WITH_UNO=1)
  target_compile_definitions(orvent_print_archive PRIVATE ORVENT_OFFICE_PROGRAM="${ORVENT_OFFICE_PROGRAM}")
  target_link_directories(orvent_print_archive PUBLIC ${ORVENT_OFFICE_SDK}/lib)
  target_link_libraries(orvent_print_archive PRIVATE uno_cppuhelpergcc3 uno_cppu uno_sal)
  target_link_options(orvent_print_archive INTERFACE "LINKER:-rpath,${ORVENT_OFFICE_PROGRAM}")
endif()
