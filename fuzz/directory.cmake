orvanta_fuzz_target(fuzz_directory_answer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_directory_answer.cpp LIBS orvanta_directory)
