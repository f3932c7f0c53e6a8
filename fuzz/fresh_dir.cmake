# cmake -DDIR=path -P fresh_dir.cmake: an empty folder at path, whatever was there before.
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
