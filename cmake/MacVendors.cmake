# The MAC vendor table of the diagnostic reports, generated at build time
# from Debian's copy of the IEEE MA-L (OUI) registry (package ieee-data).
# Without the file the table is empty and the reports list MAC addresses
# without their vendor.
set(KORV_OUI_FILE "/usr/share/ieee-data/oui.txt" CACHE FILEPATH "The IEEE OUI registry the MAC vendor table is made from")

function(korv_mac_vendor_table target)
  add_executable(mac-vendor-table-gen "${PROJECT_SOURCE_DIR}/src/dialogs/reports/generate/MacVendorTableGen.cpp")
  target_compile_options(mac-vendor-table-gen PRIVATE ${KORV_WARNINGS})
  set(out "${PROJECT_BINARY_DIR}/generated/MacVendorTable.cpp")
  if(EXISTS "${KORV_OUI_FILE}")
    set(input "${KORV_OUI_FILE}")
  else()
    message(STATUS "No ${KORV_OUI_FILE} (package ieee-data): the reports show MAC addresses without vendors")
    set(input "")
  endif()
  add_custom_command(OUTPUT "${out}"
                     COMMAND mac-vendor-table-gen "${out}" ${input}
                     DEPENDS mac-vendor-table-gen ${input}
                     COMMENT "Generating the MAC vendor table"
                     VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
