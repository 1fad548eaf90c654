/*
 * Hands the process arguments to varnel::app::run and returns its exit code.
 */
#include "app/application.hpp"

int main(int argc, char** argv) { return varnel::app::run(argc, argv); }
