# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the service worker from its template with the build's version: a
# hash of every file it keeps, so that any change to one of them makes a new
# worker, which replaces the old cache at the player's next visit.
#
#   cmake -DDIR=BUILD_WEB -DTEMPLATE=service_worker.js -DFILES=a,b -P stamp_worker.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(hashes "")
set(quoted "'./'")
foreach(file IN LISTS FILES)
  file(SHA256 ${DIR}/${file} hash)
  string(APPEND hashes "${file} ${hash}\n")
  string(APPEND quoted ", '${file}'")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 KL_WORKER_VERSION)
set(KL_WORKER_FILES "${quoted}")
configure_file(${TEMPLATE} ${DIR}/service_worker.js @ONLY)
