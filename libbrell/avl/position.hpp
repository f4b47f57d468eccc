// Positions, neighbours and walks in a tree. An index counts the keys in order from 0. Nothing here
// changes the tree.
#pragma once

#include "libbrell/avl/tree.hpp"

#include <cstdint>

// A result other than 0 stops the walk.
using avl_walk_fn = int (*)(void* key, void* argument);
using avl_index_walk_fn = int (*)(std::uint32_t offset, void* key, void* argument);

// 0, or -1 when the index is not below the length.
int avl_find_by_index(const avl_tree_t& tree, std::uint32_t index, void*& found);

// For an absent key: null, and the index of the last key before it (all bits set when there is none).
// An empty tree leaves the index alone.
avl_node_t* avl_find_with_index(const avl_tree_t& tree, const void* key, std::uint32_t& index);

// The equal keys stand at `low` up to but not including `high`. For an absent key both are the index that
// avl_find_with_index gives, and 0 in an empty tree. Answers 0.
int avl_key_span(const avl_tree_t& tree, const void* key, std::uint32_t& low, std::uint32_t& high);

// Likewise for the keys from one key to the other, both included, whichever is given first.
int avl_two_key_span(const avl_tree_t& tree, const void* a, const void* b, std::uint32_t& low,
                     std::uint32_t& high);

// The nearest key at or before, and at or after, the given one. -1 and null when there is none.
int avl_find_at_most(const avl_tree_t& tree, const void* key, void*& found);
int avl_find_at_least(const avl_tree_t& tree, const void* key, void*& found);

// Every key in order. Answers 0, or the result that stopped the walk.
int avl_walk(const avl_tree_t& tree, avl_walk_fn visit, void* argument);

// The keys from `high` - 1 down to `low`, with their offsets from `low`. -1 for a bad range or a stop.
int avl_walk_index_range(const avl_tree_t& tree, avl_index_walk_fn visit, std::uint32_t low,
                         std::uint32_t high, void* argument);

// Null at either end.
avl_node_t* avl_first(const avl_tree_t& tree);
avl_node_t* avl_prev(avl_node_t* node);
avl_node_t* avl_next(avl_node_t* node);

// Answers 0, or ends the process over a wrong rank.
int avl_verify(const avl_tree_t& tree);
