/*
 * Hands the command line to RunMain, whose result becomes the exit status.
 */
#include "benchmark/benchmark.h"

int main(int argc, char** argv) {
  return benchmark::RunMain(argc, argv);
}
