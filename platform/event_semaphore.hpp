// Event semaphores, private or shared by name between the processes of one user, and the mux-wait.
// A semaphore stays posted until it is reset; a post wakes every thread that waits.
#pragma once

#include "platform/owned.hpp"
#include "platform/result.hpp"

#include <cstddef>
#include <span>

constexpr int SEM_INDEFINITE_WAIT = -1;

struct dos_event_t;

dos_result_t DosCloseEventSem(dos_event_t* event);
using HEV = owned<dos_event_t, DosCloseEventSem>;

// Without a name the semaphore is private. ERROR_DUPLICATE_NAME while another holds the name.
dos_result_t DosCreateEventSem(const char* name, HEV& event, bool posted);

// Opens another process's semaphore, for posting only. ERROR_SEM_NOT_FOUND when its creator is gone.
dos_result_t DosOpenEventSem(const char* name, HEV& event);

// Never waits for the other side. ERROR_ALREADY_POSTED leaves the semaphore posted.
dos_result_t DosPostEventSem(const HEV& event);
dos_result_t DosResetEventSem(const HEV& event);
dos_result_t DosWaitEventSem(const HEV& event, int timeout_ms);

struct dos_muxwait_t;

dos_result_t DosCloseMuxWaitSem(dos_muxwait_t* muxwait);
using HMUX = owned<dos_muxwait_t, DosCloseMuxWaitSem>;

// The semaphores must outlive the mux-wait, and no other thread may use them yet.
dos_result_t DosCreateMuxWaitSem(HMUX& muxwait, std::span<const HEV> events);

// Waits until any of the semaphores is posted, and gives its index. One thread at a time.
dos_result_t DosWaitMuxWaitSem(const HMUX& muxwait, int timeout_ms, std::size_t& index);
