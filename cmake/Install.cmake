# What `cmake --install` gives. Everything is found by relative paths, so the prefix may be chosen then, or moved later.
include(GNUInstallDirs)

file(RELATIVE_PATH bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH lib_to_include ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
set_target_properties(quandrel PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")

file(CONFIGURE OUTPUT quandrel.pc @ONLY CONTENT [[
libdir=${pcfiledir}/..
includedir=${libdir}/@lib_to_include@

Name: Quandrel
Description: A solver for heads-up postflop poker
Version: @PROJECT_VERSION@
Cflags: -I${includedir}
Libs: -L${libdir} -lquandrel
]])

install(TARGETS quandrel_library quandrel quandrel-service)
install(FILES include/quandrel.h TYPE INCLUDE)
install(FILES ${PROJECT_BINARY_DIR}/quandrel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
