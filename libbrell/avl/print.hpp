// Draws a tree sideways on standard output, the last key on top.
#pragma once

#include "libbrell/avl/tree.hpp"

#include <span>

// Writes the key's terminated text and answers its length.
using avl_key_printer_fn = int (*)(std::span<char, 256> buffer, const void* key);

// Without a printer, keys are shown as addresses.
void avl_print(const avl_tree_t& tree, avl_key_printer_fn print_key);
