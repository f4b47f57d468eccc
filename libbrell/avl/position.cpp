/*
 * Finds keys by position and positions by key, and steps through the tree in order. It all rests
 * on the rank, which is the size of a node's left subtree plus one: whenever a descent turns
 * right, the rank tells how many keys it leaves behind. The real top is tree.root.right, and the
 * head above it is recognised by its null key, so stepping relies on stored keys not being null.
 * No function here takes a lock; the caller must keep the tree from changing meanwhile.
 */
#include "libbrell/avl/position.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The index is relative to the subtree reached so far. With index 5 and a top of rank 4, the
// search goes right with index 1 and stops at a node of rank 2. An index past the end runs off the
// tree and gives null.
avl_node_t* node_at(const avl_tree_t& tree, std::uint32_t index) {
    avl_node_t* node = tree.root.right;
    while (node && index != node->rank - 1U) {
        if (index < node->rank) {
            node = node->left;
        } else {
            index -= node->rank;
            node = node->right;
        }
    }
    return node;
}

// The neighbour is the nearest key in the child's subtree on that side. Without such a child, it
// is the first ancestor reached by climbing from the other side.
avl_node_t* neighbour(avl_node_t* node, avl_side_t side) {
    if (avl_node_t* child = avl_child(node, side)) {
        return avl_outermost(child, avl_opposite(side));
    }
    while (node->parent->key && avl_side_of(node) == side) {
        node = node->parent;
    }
    return node->parent->key ? node->parent : nullptr;
}

// The index at which the run of keys equal to this one begins (AVL_LEFT) or has ended (AVL_RIGHT).
std::uint32_t bound(const avl_tree_t& tree, const void* key, avl_side_t side) {
    std::uint32_t before = 0;
    for (const avl_node_t* node = tree.root.right; node;) {
        const int order = avl_compare(tree, key, node);
        if (order > 0 || (order == 0 && side == AVL_RIGHT)) {
            // The node and its whole left subtree lie before the bound.
            before += node->rank;
            node = node->right;
        } else {
            node = node->left;
        }
    }
    return before;
}

int find_nearest(const avl_tree_t& tree, const void* key, avl_side_t side, void*& found) {
    found = nullptr;
    for (avl_node_t* node = tree.root.right; node;) {
        const int order = avl_compare(tree, key, node);
        const avl_side_t onward = order < 0 ? AVL_LEFT : AVL_RIGHT;
        // A node is a candidate if the search leaves it towards the key from the wanted side.
        // Later candidates are nearer, so the last one wins: among 10, 20 and 30, the nearest at
        // or before 25 is 20.
        if (order == 0 || onward != side) {
            found = node->key;
        }
        node = order == 0 ? nullptr : avl_child(node, onward);
    }
    return found ? 0 : -1;
}

// Answers the size of the subtree.
std::uint32_t avl_check_ranks(const avl_node_t* node) {
    if (!node) {
        return 0;
    }
    const std::uint32_t left = avl_check_ranks(node->left);
    const std::uint32_t right = avl_check_ranks(node->right);
    // Recounts both subtrees first; balance and key order are not checked.
    if (node->rank != left + 1) {
        std::fprintf(stderr, "invalid rank at node %ld\n", reinterpret_cast<long>(node->key));
        std::exit(1);
    }
    return left + right + 1;
}

} // namespace

int avl_find_by_index(const avl_tree_t& tree, std::uint32_t index, void*& found) {
    const avl_node_t* node = node_at(tree, index);
    if (node) {
        found = node->key;
    }
    return node ? 0 : -1;
}

avl_node_t* avl_find_with_index(const avl_tree_t& tree, const void* key, std::uint32_t& index) {
    std::uint32_t before = 0;
    for (avl_node_t* node = tree.root.right; node;) {
        const int order = avl_compare(tree, key, node);
        if (order >= 0) {
            before += node->rank;
        }
        // Wraps to all bits set while no key lies before. Among 10, 20 and 30 with 20 on top, the
        // key 25 passes rank 2 and ends with index 1.
        index = before - 1;
        if (order == 0) {
            return node;
        }
        node = order < 0 ? node->left : node->right;
    }
    return nullptr;
}

int avl_key_span(const avl_tree_t& tree, const void* key, std::uint32_t& low, std::uint32_t& high) {
    avl_two_key_span(tree, key, key, low, high);
    // For an absent key both bounds are the place where it would go, one past the index promised.
    // Among 10, 20 and 30, the key 25 gives 2 and 2, which become 1 and 1.
    if (low == high && tree.length > 0) {
        high = --low;
    }
    return 0;
}

int avl_two_key_span(const avl_tree_t& tree, const void* a, const void* b, std::uint32_t& low,
                     std::uint32_t& high) {
    // The two are never compared with each other: they need not be of the stored keys' type.
    low = std::min(bound(tree, a, AVL_LEFT), bound(tree, b, AVL_LEFT));
    // Among 10, 20 and 30, the keys 30 and 15 give lower bounds 2 and 1 and upper bounds 3 and 1,
    // so the span is 1 to 3.
    high = std::max(bound(tree, a, AVL_RIGHT), bound(tree, b, AVL_RIGHT));
    return 0;
}

int avl_find_at_most(const avl_tree_t& tree, const void* key, void*& found) {
    return find_nearest(tree, key, AVL_LEFT, found);
}

int avl_find_at_least(const avl_tree_t& tree, const void* key, void*& found) {
    return find_nearest(tree, key, AVL_RIGHT, found);
}

int avl_walk(const avl_tree_t& tree, avl_walk_fn visit, void* argument) {
    // The step to the next node comes after the visit, so the visitor must not remove keys.
    for (avl_node_t* node = avl_first(tree); node; node = avl_next(node)) {
        if (const int result = visit(node->key, argument); result != 0) {
            return result;
        }
    }
    return 0;
}

int avl_walk_index_range(const avl_tree_t& tree, avl_index_walk_fn visit, std::uint32_t low,
                         std::uint32_t high, void* argument) {
    // An empty range is valid and visits nothing.
    if (high > tree.length || low > high) {
        return -1;
    }
    avl_node_t* node = node_at(tree, high - 1);
    // From 2 to 5, the visits are to indices 4, 3 and 2 with offsets 2, 1 and 0.
    for (std::uint32_t count = high - low; count > 0 && node; --count, node = avl_prev(node)) {
        if (visit(count - 1, node->key, argument) != 0) {
            return -1;
        }
    }
    return 0;
}

avl_node_t* avl_first(const avl_tree_t& tree) {
    return tree.root.right ? avl_outermost(tree.root.right, AVL_LEFT) : nullptr;
}

avl_node_t* avl_prev(avl_node_t* node) {
    return neighbour(node, AVL_LEFT);
}

avl_node_t* avl_next(avl_node_t* node) {
    return neighbour(node, AVL_RIGHT);
}

int avl_verify(const avl_tree_t& tree) {
    avl_check_ranks(tree.root.right);
    return 0;
}
