orvanta_fuzz_target(fuzz_recent_tracks SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_recent_tracks.cpp LIBS orvanta_model)
