/*
 * Runs the command line on the process's standard streams.
 */
#include <iostream>

#include "apps/arbook/cli.hpp"

int main(int argc, char** argv) { return arbook::runCli(argc, argv, std::cout, std::cerr); }
