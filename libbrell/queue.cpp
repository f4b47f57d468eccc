/*
 * Keeps bytes in a chain of blocks that is filled at the tail and released from the head.
 * Appending tops up the last block before it adds another; consuming advances the first block's
 * sent mark and frees the block once that mark reaches used. The length counts only bytes still to
 * be taken, so both sides change it.
 */
#include "libbrell/queue.hpp"

#include "libbrell/brell.hpp"
#include "platform/owned.hpp"

#include <algorithm>
#include <utility>

brell_queue_t::~brell_queue_t() {
    brell_queue_clear(*this);
}

brell_block_t* brell_queue_last(const brell_queue_t& queue) {
    brell_block_t* last = queue.head.get();
    while (last && last->next) {
        last = last->next.get();
    }
    return last;
}

int brell_queue_append(brell_queue_t& queue, std::span<const std::uint8_t> bytes) {
    brell_block_t* last = brell_queue_last(queue);
    while (!bytes.empty()) {
        if (!last || last->used == last->data.size()) {
            // The owning pointer that receives the new block. A failed allocation leaves it null,
            // so the chain stays well formed. 5000 bytes put into an empty queue make blocks of
            // 4096 and 904.
            std::unique_ptr<brell_block_t>& link = last ? last->next : queue.head;
            link = try_new<brell_block_t>();
            if (!link) {
                return BRELL_ERROR_NO_MEMORY;
            }
            link->prev = last;
            last = link.get();
        }
        const std::size_t count = std::min(bytes.size(), last->data.size() - last->used);
        std::copy_n(bytes.begin(), count, last->data.begin() + last->used);
        last->used += count;
        queue.length += count;
        bytes = bytes.subspan(count);
    }
    return BRELL_ERROR_NONE;
}

int brell_queue_collect(const brell_queue_t& queue, brell_text_t& buffer) {
    buffer = try_new_array<char>(queue.length + 1);
    if (!buffer) {
        return BRELL_ERROR_NO_MEMORY;
    }
    char* out = buffer.get();
    for (const brell_block_t* block = queue.head.get(); block; block = block->next.get()) {
        out = std::copy_n(block->data.begin(), block->used, out);
    }
    *out = '\0';
    return static_cast<int>(queue.length);
}

void brell_queue_consume(brell_queue_t& queue, std::size_t count) {
    queue.head->sent += count;
    queue.length -= count;
    if (queue.head->sent == queue.head->used) {
        // The next block leaves the old head before that head is destroyed, so the rest of the
        // chain survives.
        queue.head = std::move(queue.head->next);
        if (queue.head) {
            queue.head->prev = nullptr;
        }
    }
}

// Dropping one block at a time keeps a long chain from being destroyed through nested destructor
// calls.
void brell_queue_clear(brell_queue_t& queue) {
    while (queue.head) {
        brell_queue_consume(queue, queue.head->used - queue.head->sent);
    }
}
