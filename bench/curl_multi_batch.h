#pragma once
// A bare libcurl baseline: `count` transfers, at most `parallel` at a time,
// on one multi handle. `easyFor(i)` makes the i-th transfer's handle; the
// answer is how many did not end with status 200.
#include <curl/curl.h>

#include <functional>

inline int runCurlMultiBatch(int count, int parallel, const std::function<CURL*(int)>& easyFor) {
    CURLM* multi = curl_multi_init();
    int next = 0;
    int done = 0;
    int failures = 0;
    int running = 0;
    auto add = [&] { curl_multi_add_handle(multi, easyFor(next++)); };
    while (next < count && next < parallel) add();
    while (done < count) {
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
            if (m->msg != CURLMSG_DONE) continue;
            long status = 0;
            curl_easy_getinfo(m->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            if (status != 200) ++failures;
            curl_multi_remove_handle(multi, m->easy_handle);
            curl_easy_cleanup(m->easy_handle);
            ++done;
            if (next < count) add();
        }
        if (done < count) curl_multi_poll(multi, nullptr, 0, 10, nullptr);
    }
    curl_multi_cleanup(multi);
    return failures;
}
