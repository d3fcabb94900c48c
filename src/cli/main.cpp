#include <exception>
#include <iostream>

#include "cli/batch_cli.h"

int main(int argc, char** argv) {
  try {
    return tarvel::cli::RunBatchCli(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "tarvel-batch: " << e.what() << '\n';
    return 1;
  }
}
