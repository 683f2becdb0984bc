// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Work on several items at once, results taken in the order the items were given: `work` runs
// on worker threads over a batch of items, `finish` on the thread that adds the items, item by
// item in order. Consecutive items added as `groupable` may share a batch of up to `batch`
// items; any other item is a batch of its own. A bounded number of items is in flight, so memory
// stays bounded however many items come. With one job nothing runs on another thread at all.
// Threads that cannot start (a process limit, no memory for a stack) leave fewer jobs, down to
// none on another thread; `work` and `finish` must not throw, and with those the only
// exception `add` may throw is std::bad_alloc before the item is queued.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace crypthash::tool {

template <typename Item>
class OrderedJobs {
 public:
  using Work = std::function<void(Item *const *items, size_t count)>;

  OrderedJobs(unsigned jobs, size_t batch, Work work, std::function<void(Item &)> finish)
      : work_(std::move(work)), finish_(std::move(finish)), batch_(batch > 0 ? batch : 1) {
    pending_.reserve(batch_);
    inline_batch_.reserve(batch_);
    if (jobs > 1) start_workers(jobs);
    std::lock_guard<std::mutex> lock(mutex_);  // the workers read these under the lock
    jobs_ = static_cast<unsigned>(std::max<size_t>(1, workers_.size()));
    window_ = jobs_ * batch_ + jobs_;
  }

  ~OrderedJobs() {
    drain();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::unique_ptr<Worker> &w : workers_) w->thread.join();
  }

  OrderedJobs(const OrderedJobs &) = delete;
  OrderedJobs &operator=(const OrderedJobs &) = delete;

  // Queues an item; one that `needs_work` is worked on first, any other is only finished in
  // its turn. May finish earlier items while it waits for room.
  void add(Item item, bool needs_work, bool groupable) {
    if (workers_.empty()) {
      add_inline(std::move(item), needs_work, groupable);
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    while (entries_.size() >= window_) finish_front(lock);
    entries_.push_back(Entry{std::move(item), needs_work && groupable, !needs_work, !needs_work});
    lock.unlock();
    if (needs_work) work_ready_.notify_one();
  }

  // Finishes every item added so far.
  void drain() {
    if (workers_.empty()) {
      flush_inline();
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    while (!entries_.empty()) finish_front(lock);
  }

 private:
  struct Entry {
    Item item;
    bool groupable;
    bool taken;
    bool done;
  };

  // A worker's thread and the room it takes a batch into, allocated before it starts.
  struct Worker {
    std::vector<Entry *> taken;
    std::vector<Item *> items;
    std::thread thread;
  };

  // Starts up to `jobs` workers; as many as can start.
  void start_workers(unsigned jobs) {
    try {
      workers_.reserve(jobs);
      for (unsigned i = 0; i < jobs; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->taken.reserve(batch_);
        worker->items.reserve(batch_);
        Worker &w = *worker;
        // Joined below if it started but cannot be kept.
        w.thread = std::thread([this, &w] { serve(w); });
        workers_.push_back(std::move(worker));
      }
    } catch (const std::exception &) {
      // std::system_error from a thread that cannot start, or std::bad_alloc. The push_back
      // cannot fail after the reserve, so a started thread is always in workers_.
    }
  }

  // One job: items wait only while they may still join a batch.
  void add_inline(Item item, bool needs_work, bool groupable) {
    if (!(needs_work && groupable) || pending_work_ == batch_) flush_inline();
    pending_.push_back(Entry{std::move(item), needs_work && groupable, !needs_work, false});
    if (needs_work) ++pending_work_;
    if (!(needs_work && groupable)) flush_inline();
  }

  void flush_inline() {
    inline_batch_.clear();  // reserved for batch_ items: no allocation here
    for (Entry &e : pending_) {
      if (!e.taken) inline_batch_.push_back(&e.item);
    }
    if (!inline_batch_.empty()) work_(inline_batch_.data(), inline_batch_.size());
    for (Entry &e : pending_) finish_(e.item);
    pending_.clear();
    pending_work_ = 0;
  }

  // Waits for the oldest item and finishes it outside the lock.
  void finish_front(std::unique_lock<std::mutex> &lock) {
    item_done_.wait(lock, [this] { return entries_.front().done; });
    Entry entry = std::move(entries_.front());
    entries_.pop_front();
    lock.unlock();
    finish_(entry.item);
    lock.lock();
  }

  // Takes the oldest item not yet taken, with the groupable items that follow it when it is
  // groupable itself: no more than an even share of those waiting, so that the other workers
  // get some too.
  void serve(Worker &worker) {
    std::vector<Entry *> &taken = worker.taken;  // reserved for batch_ items
    std::vector<Item *> &items = worker.items;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      size_t first = entries_.size();
      work_ready_.wait(lock, [&] {
        for (first = 0; first < entries_.size() && entries_[first].taken; ++first) {
        }
        return first < entries_.size() || stopping_;
      });
      if (first == entries_.size()) return;
      size_t waiting = 0;
      for (size_t i = first; i < entries_.size(); ++i) waiting += entries_[i].taken ? 0 : 1;
      const size_t share = std::max<size_t>(1, std::min(batch_, waiting / jobs_));
      taken.clear();
      items.clear();
      for (size_t i = first; i < entries_.size() && taken.size() < share; ++i) {
        Entry &e = entries_[i];
        if (e.taken) continue;
        if (!taken.empty() && !e.groupable) break;
        e.taken = true;
        taken.push_back(&e);
        items.push_back(&e.item);
        if (!e.groupable) break;
      }
      lock.unlock();
      // The entries stay in place until they are done: deque elements do not move when others
      // are added at the back or removed at the front.
      work_(items.data(), items.size());
      lock.lock();
      for (Entry *e : taken) e->done = true;
      item_done_.notify_all();
    }
  }

  Work work_;
  std::function<void(Item &)> finish_;
  const size_t batch_;
  unsigned jobs_ = 1;  // the workers there are, or 1
  size_t window_ = 0;
  std::vector<Entry> pending_;  // one job: the items of the batch being gathered
  std::vector<Item *> inline_batch_;
  size_t pending_work_ = 0;
  std::mutex mutex_;
  std::condition_variable work_ready_, item_done_;
  std::deque<Entry> entries_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace crypthash::tool
