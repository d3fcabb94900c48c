/*
 * Turns the arguments into UTF-8, hands them to the batch run and reports an exception that
 * escapes it as exit status 1.
 */
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/batch_cli.h"
#include "platform/arguments.h"

int main(int argc, char** argv) {
  try {
    std::vector<std::string> arguments = tarvel::platform::Utf8Arguments(argc, argv);
    std::vector<char*> pointers;
    // These point into the strings of `arguments`, which must stay unchanged during the run.
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    // Like argv, the list ends in a null pointer that the count leaves out.
    pointers.push_back(nullptr);
    return tarvel::cli::RunBatchCli(static_cast<int>(arguments.size()), pointers.data());
  } catch (const std::exception& e) {
    std::cerr << "tarvel-batch: " << e.what() << '\n';
    return 1;
  }
}
