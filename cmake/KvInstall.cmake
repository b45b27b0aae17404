# The installed tree: both libraries, every header under one include root, the host library with its
# headers under KvHost/, kvhost, and a package, so that a client needs only find_package(KvRaveriVozu)
# and the targets KvRaveriVozu::KvRaveriVozu10, KvRaveriVozu::Host and KvRaveriVozu::kvhost.
include(CMakePackageConfigHelpers)

set(kv_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/KvRaveriVozu)

set_target_properties(KrPlatform PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
set_target_properties(KvRaveriVozu10 PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
# The installed host finds the libraries beside it, and the library the platform library beside it.
set_target_properties(kvhost PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
set_target_properties(KvRaveriVozu10 PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS KrPlatform KvRaveriVozu10 KvHost kvhost EXPORT KvRaveriVozuTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${KV_INSTALL_INCLUDEDIR})
foreach(root platform src)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${root}/ DESTINATION ${KV_INSTALL_INCLUDEDIR}
            FILES_MATCHING PATTERN "*.h" PATTERN "*.inc")
endforeach()
file(GLOB host_headers ${PROJECT_SOURCE_DIR}/host/*.h)
install(FILES ${host_headers} DESTINATION ${KV_INSTALL_INCLUDEDIR}/KvHost)
install(EXPORT KvRaveriVozuTargets NAMESPACE KvRaveriVozu:: DESTINATION ${kv_package_dir})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KvRaveriVozuConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/KvRaveriVozuConfig.cmake
                              INSTALL_DESTINATION ${kv_package_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/KvRaveriVozuConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/KvRaveriVozuConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/KvRaveriVozuConfigVersion.cmake
        DESTINATION ${kv_package_dir})
