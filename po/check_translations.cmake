# Collects the texts marked in the sources as they are now and fails when a language lacks the
# translation of any of them. Run by ctest (translations.complete).
execute_process(COMMAND ${XGETTEXT} ${ARGS} -o ${OUT} ${SOURCES} RESULT_VARIABLE collected)
if(NOT collected EQUAL 0)
  message(FATAL_ERROR "xgettext failed")
endif()
set(missing)
foreach(language IN LISTS LANGUAGES)
  execute_process(COMMAND ${MSGCMP} ${PO_DIR}/${language}.po ${OUT} RESULT_VARIABLE compared)
  if(NOT compared EQUAL 0)
    list(APPEND missing ${language})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "Texts without a translation in: ${missing}. Run the vorlin_pot target "
                      "and translate the new entries of po/<language>.po.")
endif()
