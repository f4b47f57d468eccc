/*
 * Keeps keys in a balanced binary tree whose nodes also carry ranks. Insertion and removal work
 * alike: they descend by comparison, correct the ranks on the way up to the head, and then climb
 * again, tilting each ancestor until a subtree's height is unchanged. The head, tree.root, holds
 * the top node as its right child, so the top has a parent like any other node. None of these
 * operations locks anything itself; callers take the tree's lock around them.
 */
#include "libbrell/avl/tree.hpp"

#include "platform/owned.hpp"

#include <memory>
#include <utility>

namespace {

constexpr int balanced = 0;

// The side that is taller, or `balanced`.
int lean(const avl_node_t* node) {
    return static_cast<int>(node->balance) - 1;
}

void set_lean(avl_node_t* node, int side) {
    // Stored as 0, 1 or 2 for left, balanced and right.
    node->balance = side + 1;
}

void attach(avl_node_t* above, avl_side_t side, avl_node_t* below) {
    avl_child(above, side) = below;
    if (below) {
        below->parent = above;
    }
}

// Lifts the node's child on that side into the node's place.
void rotate(avl_node_t* node, avl_side_t side) {
    avl_node_t* child = avl_child(node, side);
    // The parent's link must be changed first, while the node still hangs there. The subtree
    // between child and node then changes owner, which keeps the order of the keys.
    attach(node->parent, avl_side_of(node), child);
    attach(node, side, avl_child(child, avl_opposite(side)));
    attach(child, avl_opposite(side), node);
    if (side == AVL_LEFT) {
        // The node loses the child and the child's left subtree: ranks 5 and 3 become 2 and 3.
        node->rank -= child->rank;
    } else {
        // The child gains the node and the node's left subtree on its left.
        child->rank += node->rank;
    }
}

// Mends a node whose `heavy` side is two levels taller, and answers the node now in its place.
avl_node_t* rebalance(avl_node_t* node, avl_side_t heavy) {
    const avl_side_t light = avl_opposite(heavy);
    avl_node_t* child = avl_child(node, heavy);

    if (lean(child) != light) {
        // A balanced child occurs only after a removal. The subtree then keeps its height, and its
        // new top leans to the light side, which ends the climb in avl_remove.
        const bool keeps_height = lean(child) == balanced;
        rotate(node, heavy);
        set_lean(node, keeps_height ? int{heavy} : balanced);
        set_lean(child, keeps_height ? int{light} : balanced);
        return child;
    }

    // The child leans inwards, so a single rotation would only move the excess across. The
    // grandchild is lifted twice, and its two subtrees are shared between child and node.
    avl_node_t* grandchild = avl_child(child, light);
    rotate(child, light);
    rotate(node, heavy);
    // The node gets the grandchild's light-side subtree and the child the heavy-side one; whoever
    // receives the shorter one leans away from it. The grandchild's own lean is reset last because
    // both lines read it.
    set_lean(node, lean(grandchild) == heavy ? int{light} : balanced);
    set_lean(child, lean(grandchild) == light ? int{heavy} : balanced);
    set_lean(grandchild, balanced);
    return grandchild;
}

// Makes one side of the node weigh a level more, and answers the node now in its place.
avl_node_t* tilt(avl_node_t* node, avl_side_t side) {
    if (lean(node) == side) {
        return rebalance(node, side);
    }
    set_lean(node, lean(node) + side);
    return node;
}

// Counts a node in or out of the ranks of those that have it in their left subtree.
void adjust_ranks(const avl_node_t* node, int change) {
    // Reads the links upwards, so the node must still be attached.
    for (; node->parent; node = node->parent) {
        if (avl_side_of(node) == AVL_LEFT) {
            node->parent->rank += change;
        }
    }
}

// Among equal keys this finds the one nearest the top, not the first in order.
avl_node_t* find_node(const avl_tree_t& tree, const void* key) {
    avl_node_t* node = tree.root.right;
    while (node) {
        const int order = avl_compare(tree, key, node);
        if (order == 0) {
            break;
        }
        node = order < 0 ? node->left : node->right;
    }
    return node;
}

avl_node_t* avl_node_create(void* key) {
    std::unique_ptr<avl_node_t> node = try_new<avl_node_t>();
    // If the lock cannot be made, the smart pointer frees the node.
    if (!node || brell_rwlock_create(&node->lock) != NO_ERROR) {
        return nullptr;
    }
    node->key = key;
    return node.release();
}

void avl_free_subtree(avl_node_t* node, avl_free_fn free_key) {
    if (!node) {
        return;
    }
    avl_free_subtree(node->left, free_key);
    if (free_key) {
        free_key(node->key);
    }
    avl_free_subtree(node->right, free_key);
    // Deleted last, as both child links are read from it.
    delete node;
}

} // namespace

avl_tree_t* avl_create(avl_compare_fn compare, void* compare_argument) {
    std::unique_ptr<avl_tree_t> tree = try_new<avl_tree_t>();
    if (!tree || brell_rwlock_create(&tree->lock) != NO_ERROR) {
        return nullptr;
    }
    tree->compare = compare;
    tree->compare_argument = compare_argument;
    return tree.release();
}

void avl_destroy(avl_tree_t* tree, avl_free_fn free_key) {
    // Without a free function the keys stay with the caller.
    avl_free_subtree(tree->root.right, free_key);
    delete tree;
}

int avl_insert(avl_tree_t& tree, void* key) {
    avl_node_t* node = avl_node_create(key);
    if (!node) {
        // On failure the tree is unchanged and the key still belongs to the caller.
        return -1;
    }
    avl_node_t* parent = &tree.root;
    avl_side_t side = AVL_RIGHT;
    while (avl_child(parent, side)) {
        parent = avl_child(parent, side);
        // Equal keys go left, so a new one stands before those already there.
        side = avl_compare(tree, key, parent) <= 0 ? AVL_LEFT : AVL_RIGHT;
    }
    attach(parent, side, node);
    adjust_ranks(node, +1);
    ++tree.length;

    // A subtree has grown, and so has its parent's unless that ends up balanced.
    while (node->parent != &tree.root) {
        node = tilt(node->parent, avl_side_of(node));
        // Balanced means that the shorter side caught up or a rotation restored the old height, so
        // nothing above is affected.
        if (lean(node) == balanced) {
            break;
        }
    }
    return 0;
}

int avl_find(const avl_tree_t& tree, const void* key, void*& found) {
    const avl_node_t* node = find_node(tree, key);
    if (!node) {
        return -1;
    }
    found = node->key;
    return 0;
}

int avl_remove(avl_tree_t& tree, const void* key, avl_free_fn free_key) {
    avl_node_t* node = find_node(tree, key);
    if (!node) {
        return -1;
    }
    if (node->left && node->right) {
        avl_node_t* predecessor = avl_outermost(node->left, AVL_RIGHT);
        // The predecessor has no right child, so its node can be unlinked simply. The keys trade
        // places, not the nodes: the node that held the key stays in the tree with another one.
        std::swap(node->key, predecessor->key);
        node = predecessor;
    }
    const std::unique_ptr<avl_node_t> removed{node};
    avl_node_t* parent = removed->parent;
    avl_side_t shorter = avl_side_of(node);
    // Must come before the node is detached, since the ranks are corrected along its parent links.
    adjust_ranks(node, -1);
    attach(parent, shorter, removed->left ? removed->left : removed->right);
    --tree.length;

    // A subtree has shrunk, and so has its parent's if that ends up balanced.
    while (parent != &tree.root) {
        node = tilt(parent, avl_opposite(shorter));
        // A node that still leans has kept its height, so the climb can stop. A balanced one is a
        // level shorter, and its parent must be tilted too.
        if (lean(node) != balanced) {
            break;
        }
        shorter = avl_side_of(node);
        parent = node->parent;
    }

    if (free_key) {
        // With a free function the stored key is released here; without one it is left to the
        // caller.
        free_key(removed->key);
    }
    return 0;
}

void avl_lock_tree_read(avl_tree_t& tree) {
    brell_rwlock_rlock(&tree.lock);
}

void avl_lock_tree_write(avl_tree_t& tree) {
    brell_rwlock_wlock(&tree.lock);
}

// Ends a read lock and a write lock alike.
void avl_unlock_tree(avl_tree_t& tree) {
    brell_rwlock_unlock(&tree.lock);
}

// Node locks are separate from the tree's lock: taking one does not take the other.
void avl_lock_node_read(avl_node_t& node) {
    brell_rwlock_rlock(&node.lock);
}

void avl_lock_node_write(avl_node_t& node) {
    brell_rwlock_wlock(&node.lock);
}

void avl_unlock_node(avl_node_t& node) {
    brell_rwlock_unlock(&node.lock);
}
