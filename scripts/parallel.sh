# Sourced by the scripts: builds and test runs take CMake's and CTest's
# parallel levels from the environment, all the cores there are when unset.
: "${CMAKE_BUILD_PARALLEL_LEVEL:=$(nproc)}"
: "${CTEST_PARALLEL_LEVEL:=$(nproc)}"
export CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL
