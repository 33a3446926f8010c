// Removes the folder given as argument, for tests that need a mount namespace around it.
// Prints the failure's text to standard error and exits with 1 when the removal fails.
#include <exception>
#include <iostream>

#include "core/facilities/folder_tree_removal.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: remove_folder_tree <folder>\n";
    return 2;
  }
  try {
    tallowmere::removeFolderTree(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
