#include "libbrell/avl/print.hpp"

#include <array>
#include <cstdio>

namespace {

// What a node's line holds beside the key, up to the bar that leads to its children.
constexpr int decoration_width = 11;

// One step of the way from the node being printed up to the top.
struct avl_print_link_t {
    const avl_print_link_t* outer;
    int side;  // 0 for the top
    int width; // indentation beyond the parent's
};

int avl_print_key_address(std::span<char, 256> buffer, const void* key) {
    return std::snprintf(buffer.data(), buffer.size(), "%p", key);
}

void avl_print_connectors(const avl_print_link_t& link) {
    if (link.outer) {
        avl_print_connectors(*link.outer);
    }
    // Where the way turns, this line lies between a node and its parent, and their bar passes through it.
    const bool turns = link.outer && link.outer->side == -link.side;
    std::printf("%-*s", link.width, turns ? "|" : "");
}

void avl_print_node(avl_key_printer_fn print_key, const avl_node_t& node, const avl_print_link_t& link) {
    std::array<char, 256> text{};
    const int width = print_key(text, node.key) + decoration_width;

    if (node.right) {
        avl_print_node(print_key, *node.right, {&link, AVL_RIGHT, width});
    }
    avl_print_connectors(link);
    std::printf("+-[%c %s %03d]", "\\-/"[node.balance], text.data(), static_cast<int>(node.rank));
    std::fputs(node.left || node.right ? "-|\n" : "\n", stdout);
    if (node.left) {
        avl_print_node(print_key, *node.left, {&link, AVL_LEFT, width});
    }
}

} // namespace

void avl_print(const avl_tree_t& tree, avl_key_printer_fn print_key) {
    if (tree.root.right) {
        avl_print_node(print_key ? print_key : avl_print_key_address, *tree.root.right, {nullptr, 0, 0});
    } else {
        std::fputs("<empty tree>\n", stdout);
    }
}
