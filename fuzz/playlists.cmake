orvanta_fuzz_target(fuzz_playlist_pls SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_playlist_pls.cpp LIBS orvanta_stations)
orvanta_fuzz_target(fuzz_playlist_m3u SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_playlist_m3u.cpp LIBS orvanta_stations)
orvanta_fuzz_target(fuzz_playlist_xspf SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_playlist_xspf.cpp LIBS orvanta_stations)
