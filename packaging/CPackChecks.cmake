# Read by cpack before it makes a package. Without dpkg-shlibdeps (or without file, with which
# CPack picks the binaries to hand it) CPack would make a .deb whose Depends lacks every library
# the binary links, or stop with a message that names neither package; stop here instead, naming
# what is missing.
if(CPACK_GENERATOR STREQUAL "DEB")
    foreach(tool_package "dpkg-shlibdeps;dpkg-dev" "file;file")
        list(GET tool_package 0 tool)
        list(GET tool_package 1 package)
        find_program(PARADON_TOOL_${package} ${tool})
        if(NOT PARADON_TOOL_${package})
            message(FATAL_ERROR
                "${tool} is missing (Debian package ${package}): it works out the packages of the "
                "libraries that paradon links. scripts/install-deps installs it.")
        endif()
    endforeach()
endif()
