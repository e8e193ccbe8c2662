# Install rules and the Debian package (cpack -G DEB), laid out as Debian's
# Apache modules are:
#   <Apache's module folder>/mod_oxa.so          (apxs -q LIBEXECDIR, under the prefix)
#   <sysconfdir>/apache2/mods-available/oxa.load, oxa.conf   (a2enmod oxa)
#   <installation folder>/OXA-Files/             (the parent of OXA_DEFAULT_ROOT)
#       Modules/<tag module>.so  -> <prefix>/lib/oxa/modules/<tag module>.so
#       Modules/libsqlite3odbc.dylib -> the system's SQLite ODBC driver
#       tickwarden               -> <prefix>/lib/oxa/tickwarden
#       oxa-logs/
#   <installation folder>/php/bin/php            (the PHP wrapper)
#   <systemd unit folder>/apache2.service.d/oxa-tickwarden.conf
#       (with tickwarden: lets it keep Apache's watchdog; the unit folder is
#       /lib/systemd/system for the prefix /usr)
# Programs and libraries live under the prefix and are linked from the
# runtime tree, which keeps /etc free of binaries. Nothing installed is
# writable by others; the package's postinst hands "OXA-Files" to the
# server's group (the module does the same when Apache starts as root).
# With the default prefix /usr the configuration goes to /etc; DESTDIR is
# honoured everywhere, links included.
include(GNUInstallDirs)

set(OXA_PACKAGE_NAME libapache2-mod-oxa)
set(OXA_PACKAGE_MAINTAINER "OXA maintainers <maintainers@oxa.example.org>" CACHE STRING
    "The Maintainer field of the Debian package")
set(OXA_SQLITE_ODBC_DRIVER "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/odbc/libsqlite3odbc.so" CACHE FILEPATH
    "The system's SQLite ODBC driver, linked from the Modules folder")

# Apache's module folder, moved under the install prefix when it is below /usr.
if(OXA_APACHE_MODULES_DIR MATCHES "^/usr/(.*)$")
  set(OXA_INSTALL_APACHE_MODULE_DIR "${CMAKE_INSTALL_PREFIX}/${CMAKE_MATCH_1}")
else()
  set(OXA_INSTALL_APACHE_MODULE_DIR "${OXA_APACHE_MODULES_DIR}")
endif()
set(OXA_INSTALL_APACHE_CONF_DIR "${CMAKE_INSTALL_FULL_SYSCONFDIR}/apache2/mods-available")
get_filename_component(OXA_INSTALL_INSTALLATION_DIR "${OXA_DEFAULT_ROOT}" DIRECTORY)
set(OXA_INSTALL_SUPPORT_DIR "${OXA_INSTALL_INSTALLATION_DIR}/OXA-Files")
set(OXA_INSTALL_MODULES_LINK_DIR "${OXA_INSTALL_SUPPORT_DIR}/Modules")
set(OXA_INSTALL_LIB_DIR "${CMAKE_INSTALL_PREFIX}/lib/oxa")
set(OXA_INSTALL_TAG_MODULE_DIR "${OXA_INSTALL_LIB_DIR}/modules")
# Debian 12's packages keep their units, and drop-ins for them, in /lib.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(OXA_INSTALL_SYSTEMD_UNIT_DIR "/lib/systemd/system")
else()
  set(OXA_INSTALL_SYSTEMD_UNIT_DIR "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
endif()

# No mode depends on the umask of whoever installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(OXA_FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(OXA_PROGRAM_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(OXA_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging)
set(OXA_PACKAGING_BINARY_DIR ${CMAKE_BINARY_DIR}/packaging)
configure_file(${OXA_PACKAGING_DIR}/oxa.load.in ${OXA_PACKAGING_BINARY_DIR}/oxa.load @ONLY)
configure_file(${OXA_PACKAGING_DIR}/oxa.conf.in ${OXA_PACKAGING_BINARY_DIR}/oxa.conf @ONLY)

# oxa_install_link(<target path> <link path>): a symbolic link made at install time.
function(oxa_install_link target link)
  install(CODE "
    set(link \"\$ENV{DESTDIR}${link}\")
    get_filename_component(folder \"\${link}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${folder}\")
    file(REMOVE \"\${link}\")
    message(STATUS \"Installing: \${link} -> ${target}\")
    file(CREATE_LINK \"${target}\" \"\${link}\" SYMBOLIC)")
endfunction()

# oxa_collect_targets(<dir> <regular expression> <out variable>): the targets
# defined in dir and below whose names match.
function(oxa_collect_targets dir pattern out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  set(found "")
  foreach(target IN LISTS targets)
    if(target MATCHES "${pattern}")
      list(APPEND found ${target})
    endif()
  endforeach()
  foreach(subdir IN LISTS subdirs)
    oxa_collect_targets(${subdir} "${pattern}" below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# oxa.load and the links name the final paths: the prefix is chosen when
# configuring, and an install under another one (cmake --install --prefix)
# would leave them wrong.
install(CODE "
  if(NOT CMAKE_INSTALL_PREFIX STREQUAL \"${CMAKE_INSTALL_PREFIX}\")
    message(FATAL_ERROR \"This build was configured for the prefix ${CMAKE_INSTALL_PREFIX}, which oxa.load \"
                        \"and the links name: configure with -DCMAKE_INSTALL_PREFIX=\${CMAKE_INSTALL_PREFIX} \"
                        \"instead of installing with --prefix.\")
  endif()")

# The front end and its configuration.
install(TARGETS mod_oxa LIBRARY DESTINATION ${OXA_INSTALL_APACHE_MODULE_DIR} PERMISSIONS ${OXA_FILE_PERMISSIONS})
install(FILES ${OXA_PACKAGING_BINARY_DIR}/oxa.load ${OXA_PACKAGING_BINARY_DIR}/oxa.conf
        DESTINATION ${OXA_INSTALL_APACHE_CONF_DIR} PERMISSIONS ${OXA_FILE_PERMISSIONS})

# The runtime tree. What the server writes there at run time (preferences,
# databases, logs) is not the package's.
install(DIRECTORY DESTINATION ${OXA_INSTALL_MODULES_LINK_DIR})
install(DIRECTORY DESTINATION ${OXA_INSTALL_SUPPORT_DIR}/oxa-logs)
oxa_install_link(${OXA_SQLITE_ODBC_DRIVER} ${OXA_INSTALL_MODULES_LINK_DIR}/libsqlite3odbc.dylib)
install(PROGRAMS ${OXA_PACKAGING_DIR}/php-wrapper DESTINATION ${OXA_INSTALL_INSTALLATION_DIR}/php/bin
        RENAME php PERMISSIONS ${OXA_PROGRAM_PERMISSIONS})

# Every tag module (targets oxamodule-*) and the keep-alive program, as they
# appear in the tree.
oxa_collect_targets(${CMAKE_SOURCE_DIR} "^oxamodule-" OXA_INSTALLED_TAG_MODULES)
foreach(module IN LISTS OXA_INSTALLED_TAG_MODULES)
  install(TARGETS ${module} LIBRARY DESTINATION ${OXA_INSTALL_TAG_MODULE_DIR} PERMISSIONS ${OXA_FILE_PERMISSIONS})
  oxa_install_link(${OXA_INSTALL_TAG_MODULE_DIR}/$<TARGET_FILE_NAME:${module}>
                   ${OXA_INSTALL_MODULES_LINK_DIR}/$<TARGET_FILE_NAME:${module}>)
  # Data files the module reads from beside it (the image server's images).
  get_target_property(data_files ${module} OXA_MODULE_DATA_FILES)
  if(data_files)
    foreach(data_file IN LISTS data_files)
      get_filename_component(data_name ${data_file} NAME)
      install(FILES ${data_file} DESTINATION ${OXA_INSTALL_TAG_MODULE_DIR} PERMISSIONS ${OXA_FILE_PERMISSIONS})
      oxa_install_link(${OXA_INSTALL_TAG_MODULE_DIR}/${data_name} ${OXA_INSTALL_MODULES_LINK_DIR}/${data_name})
    endforeach()
  endif()
endforeach()
if(TARGET tickwarden)
  install(TARGETS tickwarden RUNTIME DESTINATION ${OXA_INSTALL_LIB_DIR} PERMISSIONS ${OXA_PROGRAM_PERMISSIONS})
  oxa_install_link(${OXA_INSTALL_LIB_DIR}/tickwarden ${OXA_INSTALL_SUPPORT_DIR}/tickwarden)
  install(FILES ${OXA_PACKAGING_DIR}/systemd/oxa-tickwarden.conf
          DESTINATION ${OXA_INSTALL_SYSTEMD_UNIT_DIR}/apache2.service.d PERMISSIONS ${OXA_FILE_PERMISSIONS})
endif()

# Debian's documentation files of the package.
set(OXA_PACKAGE_VERSION ${PROJECT_VERSION})
configure_file(${OXA_PACKAGING_DIR}/debian/changelog.in ${OXA_PACKAGING_BINARY_DIR}/changelog @ONLY)
set(OXA_PACKAGE_DOC_DIR ${CMAKE_INSTALL_FULL_DATADIR}/doc/${OXA_PACKAGE_NAME})
add_custom_command(OUTPUT ${OXA_PACKAGING_BINARY_DIR}/changelog.gz
                   COMMAND gzip -9 -n -c ${OXA_PACKAGING_BINARY_DIR}/changelog > ${OXA_PACKAGING_BINARY_DIR}/changelog.gz
                   DEPENDS ${OXA_PACKAGING_BINARY_DIR}/changelog VERBATIM)
add_custom_target(oxa_package_changelog ALL DEPENDS ${OXA_PACKAGING_BINARY_DIR}/changelog.gz)
install(FILES ${OXA_PACKAGING_DIR}/debian/copyright ${OXA_PACKAGING_BINARY_DIR}/changelog.gz
        DESTINATION ${OXA_PACKAGE_DOC_DIR} PERMISSIONS ${OXA_FILE_PERMISSIONS})

# The maintainer scripts and the list of configuration files.
foreach(script postinst prerm postrm)
  configure_file(${OXA_PACKAGING_DIR}/debian/${script}.in ${OXA_PACKAGING_BINARY_DIR}/debian/${script} @ONLY
                 FILE_PERMISSIONS ${OXA_PROGRAM_PERMISSIONS})
endforeach()
file(CONFIGURE OUTPUT ${OXA_PACKAGING_BINARY_DIR}/debian/conffiles
     CONTENT "${OXA_INSTALL_APACHE_CONF_DIR}/oxa.load\n${OXA_INSTALL_APACHE_CONF_DIR}/oxa.conf\n${OXA_INSTALL_INSTALLATION_DIR}/php/bin/php\n")

# The package depends on the module interface that it was built against.
file(READ ${OXA_APACHE_INCLUDE_DIR}/ap_mmn.h OXA_AP_MMN)
string(REGEX MATCH "#define MODULE_MAGIC_NUMBER_MAJOR ([0-9]+)" _ "${OXA_AP_MMN}")
set(OXA_APACHE_API "apache2-api-${CMAKE_MATCH_1}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${OXA_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The OXA developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "server-side tag language for web sites (Apache 2 module)")
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME ${OXA_PACKAGE_NAME})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${OXA_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION httpd)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The lines below the summary (CPack puts the summary first and indents them).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pages hold HTML mixed with OXA's own tags; mod_oxa carries out every tag
through its core and the tag modules and sends the result. The package
holds the module with its a2enmod configuration (oxa.load, oxa.conf), the
runtime tree in ${OXA_INSTALL_SUPPORT_DIR} with the tag modules, the
keep-alive program tickwarden with a drop-in that lets it keep the watchdog
of apache2.service, and the PHP wrapper for the PHP tag.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${OXA_APACHE_API}, apache2-bin (>= 2.4.16), libsqliteodbc")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "apache2, php-cli")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${OXA_PACKAGING_BINARY_DIR}/debian/postinst ${OXA_PACKAGING_BINARY_DIR}/debian/prerm
    ${OXA_PACKAGING_BINARY_DIR}/debian/postrm ${OXA_PACKAGING_BINARY_DIR}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
