// A height-balanced search tree of opaque keys. Equal keys are allowed and stand newest first. The tree
// owns its nodes, the caller the keys, which are never null. No operation takes a lock by itself.
#pragma once

#include "libbrell/thread/locks.hpp"

#include <cstdint>

// Negative, 0 or positive as `a` comes before, with or after `b`, which is always the stored key.
using avl_compare_fn = int (*)(void* argument, const void* a, const void* b);
using avl_free_fn = int (*)(void* key); // the result is ignored

enum avl_side_t : int { AVL_LEFT = -1, AVL_RIGHT = 1 };

// A removal may move keys between nodes, so a node is good only until the next one.
struct avl_node_t {
    void* key = nullptr; // null marks the sentinel
    avl_node_t* left = nullptr;
    avl_node_t* right = nullptr;
    avl_node_t* parent = nullptr;
    std::uint32_t balance : 2 = 1; // the right subtree's height less the left one's, plus 1
    std::uint32_t rank : 30 = 1;   // the size of the left subtree, plus 1
    brell_rwlock_t lock;
};

struct avl_tree_t {
    avl_node_t root; // the sentinel; its right child is the top node
    std::uint32_t length = 0;
    avl_compare_fn compare = nullptr;
    void* compare_argument = nullptr;
    brell_rwlock_t lock;
};

// Null when memory runs out.
avl_tree_t* avl_create(avl_compare_fn compare, void* compare_argument);

// Hands every key, in order, to `free_key`, which may be null.
void avl_destroy(avl_tree_t* tree, avl_free_fn free_key);

// 0, or -1 with the tree unchanged when memory runs out.
int avl_insert(avl_tree_t& tree, void* key);

// 0, or -1 when no key is equal. Among equal keys, both take the first one met from the top.
int avl_find(const avl_tree_t& tree, const void* key, void*& found);
int avl_remove(avl_tree_t& tree, const void* key, avl_free_fn free_key);

// For callers that share a tree, or single entries, between threads.
void avl_lock_tree_read(avl_tree_t& tree);
void avl_lock_tree_write(avl_tree_t& tree);
void avl_unlock_tree(avl_tree_t& tree);
void avl_lock_node_read(avl_node_t& node);
void avl_lock_node_write(avl_node_t& node);
void avl_unlock_node(avl_node_t& node);

// Each algorithm is written once, for a side and its opposite.
constexpr avl_side_t avl_opposite(avl_side_t side) {
    return side == AVL_LEFT ? AVL_RIGHT : AVL_LEFT;
}

inline avl_node_t*& avl_child(avl_node_t* node, avl_side_t side) {
    // NOLINTNEXTLINE(clang-analyzer-core.uninitialized.UndefReturn): a taller side always has a child
    return side == AVL_LEFT ? node->left : node->right;
}

inline avl_side_t avl_side_of(const avl_node_t* node) {
    return node->parent->left == node ? AVL_LEFT : AVL_RIGHT;
}

inline avl_node_t* avl_outermost(avl_node_t* node, avl_side_t side) {
    while (avl_child(node, side)) {
        node = avl_child(node, side);
    }
    return node;
}

inline int avl_compare(const avl_tree_t& tree, const void* key, const avl_node_t* node) {
    return tree.compare(tree.compare_argument, key, node->key);
}
