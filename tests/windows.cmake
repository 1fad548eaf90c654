# End-to-end tests of varnel.exe under Wine, started the Windows way, with
# files held by a second Windows process (the holder).
varnel_add_gtest(windows_e2e_test
  SOURCES windows_e2e_test.cpp
  LIBS varnel_test_support)
add_dependencies(windows_e2e_test varnel holder)
