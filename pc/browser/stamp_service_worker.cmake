# cmake -DTEMPLATE=... -DOUTPUT=... -DSITE=... -DFILES=a;b;... -P stamp_service_worker.cmake
# Writes the service worker with the list of the folder's files (relative to
# the folder, so that the site works from any sub-path) and a version stamp:
# the first 16 hex digits of a SHA-256 over their names and contents.
set(manifest "")
set(names "")
list(SORT FILES)
foreach(file ${FILES})
  file(RELATIVE_PATH name ${SITE} ${file})
  file(SHA256 ${file} digest)
  string(APPEND manifest "${name} ${digest}\n")
  string(APPEND names "    './${name}',\n")
endforeach()
string(SHA256 version "${manifest}")
string(SUBSTRING ${version} 0 16 version)
file(READ ${TEMPLATE} text)
string(REPLACE "@SITE_VERSION@" "${version}" text "${text}")
string(REPLACE "    @SITE_FILES@\n" "${names}" text "${text}")
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
