# Generated art families; filled in below.
set(ART_GENERATED_INPUTS ${CMAKE_CURRENT_LIST_FILE})
