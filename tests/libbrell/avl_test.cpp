/*
 * Checks the AVL tree against a plain model, a sorted vector that holds the same key pointers. The
 * fixture's insert() and remove() change both together, and its checks compare walks, lookups and
 * spans with the vector. A test that changed the tree directly would break the destructor, which
 * expects the keys freed at the end to be those of the vector, in order. The random run leans on
 * this model, while the other tests pin down single answers with fixed trees.
 */
#include "libbrell/avl/position.hpp"
#include "libbrell/avl/print.hpp"
#include "libbrell/avl/tree.hpp"
#include "tests/support/allocation.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

int value_of(const void* key) {
    return *static_cast<const int*>(key);
}

bool comes_before(const void* a, const void* b) {
    return value_of(a) < value_of(b);
}

// Global because the tree hands its free function nothing but the key. The pointers are only noted
// here, as the keys belong to the fixture's deque.
std::vector<void*> freed;

int note_freed(void* key) {
    freed.push_back(key);
    return 1;
}

// Checks the links and balance codes, and answers the height.
int checked_height(const avl_node_t* node, const avl_node_t* parent) {
    if (!node) {
        return 0;
    }
    const int left = checked_height(node->left, node);
    const int right = checked_height(node->right, node);
    EXPECT_EQ(node->parent, parent);
    // The code is 0 when the left side is one level deeper, 1 when both are even and 2 when the
    // right side is deeper.
    EXPECT_EQ(static_cast<int>(node->balance), right - left + 1);
    EXPECT_LE(node->balance, 2U);
    return 1 + std::max(left, right);
}

struct avl : testing::Test {
    avl_tree_t* tree =
        avl_create([](void*, const void* a, const void* b) { return value_of(a) - value_of(b); }, nullptr);
    // The tree stores pointers to these numbers. A deque leaves its elements in place when it
    // grows at the end, where a vector could move them.
    std::deque<int> keys;
    std::vector<void*> sorted; // what the tree must hold

    ~avl() override {
        // Earlier removals have left their keys in the list, so it is emptied before the tree
        // frees the rest.
        freed.clear();
        avl_destroy(tree, note_freed);
        EXPECT_EQ(freed, sorted);
    }

    // Answers the index of the first key that is not below the value. With 1, 2, 2, 3, 4 the value
    // 2 gives 1 and the value 3 gives 3, so first_index(value) and first_index(value + 1) enclose
    // all equal keys.
    std::uint32_t first_index(int value) const {
        return std::lower_bound(sorted.begin(), sorted.end(), &value, comes_before) - sorted.begin();
    }

    void insert(int value) {
        void* key = &keys.emplace_back(value);
        // A count above 0 shows that the insertion ran out of memory at least once before it
        // succeeded. Anything a failed try left in the tree would show up in check_shape().
        EXPECT_GT(failures_until_memory_suffices([&] { return avl_insert(*tree, key) == 0; }), 0);
        // A new key goes in front of those equal to it, and the tree must do the same, since walks
        // are compared by pointer.
        sorted.insert(sorted.begin() + first_index(value), key);
    }

    void remove(int value) {
        const bool is_present = first_index(value) < first_index(value + 1);
        ASSERT_EQ(avl_remove(*tree, &value, note_freed), is_present ? 0 : -1);
        if (is_present) {
            EXPECT_EQ(value_of(freed.back()), value);
            // Which of several equal keys goes is left to the tree. The pointer it freed tells
            // which one the vector must drop.
            std::erase(sorted, freed.back());
        }
    }

    void check_shape() const {
        // The root member is only an anchor: the topmost real node hangs at its right and has it
        // as parent.
        checked_height(tree->root.right, &tree->root);
        avl_verify(*tree);
        std::vector<void*> walked;
        const auto collect = [](void* key, void* list) {
            static_cast<std::vector<void*>*>(list)->push_back(key);
            return 0;
        };
        avl_walk(*tree, collect, &walked);
        EXPECT_EQ(walked, sorted);
        EXPECT_EQ(tree->length, sorted.size());
    }

    void check_lookups(int value, int other) {
        const std::uint32_t begin = first_index(value);
        const std::uint32_t end = first_index(value + 1);
        void* found = nullptr;
        std::uint32_t low = 0;
        std::uint32_t high = 0;

        EXPECT_EQ(avl_find(*tree, &value, found) == 0, begin < end);
        EXPECT_EQ(avl_find_by_index(*tree, begin, found) == 0, begin < sorted.size());
        EXPECT_TRUE(begin == sorted.size() || found == sorted[begin]);

        const avl_node_t* node = avl_find_with_index(*tree, &value, low);
        // For a key that is present, the index may be that of any of its equals. For a missing key
        // it is that of the last smaller one, and with none smaller it wraps round to the highest
        // 32-bit number.
        EXPECT_TRUE(begin < end ? node && node->key == sorted[low] : !node && low == begin - 1);
        avl_key_span(*tree, &value, low, high);
        EXPECT_EQ(std::pair(low, high),
                  begin < end ? std::pair(begin, end) : std::pair(begin - 1, begin - 1));
        // The two keys may come in either order. The span runs from the first key not below the
        // smaller to just behind the last one not above the larger, whether or not they are
        // present.
        avl_two_key_span(*tree, &value, &other, low, high);
        EXPECT_EQ(low, first_index(std::min(value, other)));
        EXPECT_EQ(high, first_index(std::max(value, other) + 1));

        avl_find_at_most(*tree, &value, found);
        // Compared by value, because any of several equal keys will do. Since found still holds an
        // earlier answer, the call itself must set it to null when nothing fits.
        EXPECT_TRUE(end == 0 ? !found : found && value_of(found) == value_of(sorted[end - 1]));
        avl_find_at_least(*tree, &value, found);
        EXPECT_TRUE(begin == sorted.size() ? !found : found && value_of(found) == value_of(sorted[begin]));
    }
};

TEST_F(avl, agrees_with_a_sorted_vector_through_a_long_random_run) {
    std::mt19937 random(7);
    // With just 150 different values, duplicates come up often, and so do searches for missing
    // keys.
    const auto any_value = [&] { return static_cast<int>(random() % 150); };
    for (int step = 0; step < 20'000 && !HasFailure(); ++step) {
        // The direction changes every 1000 steps: six in ten steps insert while growing, one in
        // ten while shrinking. So the run covers large and small trees.
        const bool is_growing = step / 1000 % 2 == 0;
        if (random() % 10 < (is_growing ? 6U : 1U)) {
            insert(any_value());
        } else {
            remove(any_value());
        }
        check_shape();
        if (!sorted.empty()) {
            check_lookups(any_value(), any_value());
        }
    }
}

TEST_F(avl, the_spans_compare_the_searched_keys_with_stored_ones_only) {
    for (const int value : {1, 2, 2, 3, 4}) {
        insert(value);
    }
    // Reads its first argument as text and its second as a number. It fails if the tree swaps them
    // or compares the two searched keys with each other, though all other tests would still pass.
    tree->compare = [](void*, const void* text, const void* stored) {
        return std::atoi(static_cast<const char*>(text)) - value_of(stored);
    };
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    avl_key_span(*tree, "2   ", low, high);
    // The twos sit at indexes 1 and 2, and the end is one past the last, so the span is 1 to 3.
    // With the 3 at index 3 included, it ends at 4.
    EXPECT_EQ(std::pair(low, high), std::pair(1U, 3U));
    avl_two_key_span(*tree, "3   ", "2   ", low, high);
    EXPECT_EQ(std::pair(low, high), std::pair(1U, 4U));
}

TEST_F(avl, a_tree_and_its_nodes_each_have_a_lock_of_their_own) {
    insert(1);
    avl_node_t& node = *avl_first(*tree);
    // Writes one "r" for each reader and one "w" for each time the mutex is held, so a lock that
    // is free gives an empty text.
    const auto holders = [](const brell_rwlock_t& lock) {
        dos_thread_id_t writer = 0;
        unsigned writes = 0;
        DosQueryMutexSem(lock.mutex, writer, writes);
        return std::string(lock.readers, 'r') + std::string(writes, 'w');
    };
    const auto held = [&] { return holders(tree->lock) + "|" + holders(node.lock); };

    avl_lock_tree_read(*tree);
    avl_lock_node_write(node);
    EXPECT_EQ(held(), "r|w");
    avl_unlock_node(node);
    avl_unlock_tree(*tree);
    avl_lock_tree_write(*tree);
    avl_lock_node_read(node);
    EXPECT_EQ(held(), "w|r");
    avl_unlock_node(node);
    avl_unlock_tree(*tree);
    EXPECT_EQ(held(), "|");
}

TEST_F(avl, walks_ranges_backwards_and_draws_itself) {
    const auto print_number = [](std::span<char, 256> text, const void* key) {
        return std::snprintf(text.data(), text.size(), "%d", value_of(key));
    };
    testing::internal::CaptureStdout();
    avl_print(*tree, nullptr);
    for (int value = 10; value <= 70; value += 10) {
        insert(value);
    }
    avl_print(*tree, print_number);
    // The greatest key is on top. The last number is the rank, a node's position within its own
    // subtree: 40 has three keys below it and gets 4, while 70 has none under it and gets 1.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "<empty tree>\n"
                                                      "                          +-[- 70 001]\n"
                                                      "             +-[- 60 002]-|\n"
                                                      "             |            +-[- 50 001]\n"
                                                      "+-[- 40 004]-|\n"
                                                      "             |            +-[- 30 001]\n"
                                                      "             +-[- 20 002]-|\n"
                                                      "                          +-[- 10 001]\n");

    std::vector<int> seen;
    const auto note = [](std::uint32_t offset, void* key, void* list) {
        static_cast<std::vector<int>*>(list)->push_back(value_of(key) + static_cast<int>(offset));
        return 0;
    };
    EXPECT_EQ(avl_walk_index_range(*tree, note, 2, 5, &seen), 0);
    EXPECT_EQ(avl_walk_index_range(*tree, note, 2, 8, &seen), -1);
    // Indexes 2 to 4 are walked from the end, and the offset counts from the start of the range:
    // 50 + 2, 40 + 1, 30 + 0. The range up to 8 exceeds the seven keys and is refused before any
    // call, so it adds nothing.
    EXPECT_EQ(seen, (std::vector{52, 41, 30}));
    // A callback's answer other than 0 stops the walk and becomes the walk's own answer.
    const auto stop_at_30 = [](void* key, void*) { return value_of(key) == 30 ? 7 : 0; };
    EXPECT_EQ(avl_walk(*tree, stop_at_30, nullptr), 7);
    EXPECT_EQ(avl_prev(avl_first(*tree)), nullptr);

    tree->root.right->rank = 3;
    // The true rank of the root is 4. avl_verify ends the process on a wrong one, so EXPECT_EXIT
    // runs it in a child process.
    EXPECT_EXIT(avl_verify(*tree), testing::ExitedWithCode(1), "invalid rank at node");
}

} // namespace
