// A byte queue of fixed blocks: queued bytes never move, and a block is freed once it has been taken.
#pragma once

#include "libbrell/text.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct brell_block_t {
    std::array<std::uint8_t, 4096> data;
    std::size_t used = 0;
    std::size_t sent = 0;
    brell_block_t* prev = nullptr;
    std::unique_ptr<brell_block_t> next;
};

// An empty queue holds no block, and only the last block can be less than full.
struct brell_queue_t {
    std::unique_ptr<brell_block_t> head;
    std::size_t length = 0;

    ~brell_queue_t();
};

// 0, or BRELL_ERROR_NO_MEMORY with the bytes that fitted left in the queue.
int brell_queue_append(brell_queue_t& queue, std::span<const std::uint8_t> bytes);

// Joins a queue of which nothing has been sent. Answers the length, or BRELL_ERROR_NO_MEMORY.
int brell_queue_collect(const brell_queue_t& queue, brell_text_t& buffer);

// Drops bytes that have been written, at most the rest of the first block.
void brell_queue_consume(brell_queue_t& queue, std::size_t count);

void brell_queue_clear(brell_queue_t& queue);

// Null for an empty queue.
brell_block_t* brell_queue_last(const brell_queue_t& queue);
