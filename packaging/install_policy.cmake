# Install-time: the polkit action names the dorvale-cli of the prefix it is installed under.
# Without CMP0053 an install script expands @VAR@ inside quoted arguments, so the placeholders
# searched for below would be replaced by their own values and never be found.
cmake_policy(SET CMP0053 NEW)
set(dorvale_cli_path "${CMAKE_INSTALL_PREFIX}/bin/dorvale-cli")
file(READ "${DORVALE_POLICY_TEMPLATE}" policy)
string(REPLACE "@DORVALE_CLI_PATH@" "${dorvale_cli_path}" policy "${policy}")
string(REPLACE "@DORVALE_APPSTREAM_ID@" "${DORVALE_APPSTREAM_ID}" policy "${policy}")
set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/polkit-1/actions/${DORVALE_APPSTREAM_ID}.policy")
message(STATUS "Installing: ${destination}")
file(WRITE "${destination}" "${policy}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destination}")
