#pragma once
/* The C boundary between the program and the application library. Both
 * sides include only this header; nothing C++ crosses it.
 *
 * Messages are UTF-8 JSON texts. Every send is answered exactly once, later,
 * on the main loop; an answer without data means nobody handles the channel. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _GtkWidget GtkWidget;

#define QV_ABI_VERSION 1u
#define QV_ENTRY_POINT_SYMBOL "quorvane_app_entry"

typedef struct QvMessenger QvMessenger;
typedef struct QvResponse QvResponse;

/* data is NULL when no handler answers the channel. */
typedef void (*QvReplyFn)(const char* data, size_t size, void* user_data);
/* A message the native side sent to the application; answer it through
 * QvEntryArgs.respond, exactly once. */
typedef void (*QvHandlerFn)(const char* data, size_t size, QvResponse* response, void* user_data);
typedef void (*QvDestroyFn)(void* user_data);

typedef struct {
    uint32_t abi_version;
    /* Every command-line argument after the program name, NULL-terminated. */
    uint32_t argc;
    const char* const* argv;
    /* A GtkContainer the application fills. */
    GtkWidget* view;
    /* Where the read-only assets of the bundle live. */
    const char* data_dir;

    QvMessenger* messenger;
    void (*send)(QvMessenger* messenger, const char* channel, const char* data, size_t size, QvReplyFn reply,
                 void* user_data);
    /* A NULL handler removes the channel's handler. */
    void (*set_handler)(QvMessenger* messenger, const char* channel, QvHandlerFn handler, void* user_data,
                        QvDestroyFn destroy);
    /* data NULL answers "not handled". */
    void (*respond)(QvMessenger* messenger, QvResponse* response, const char* data, size_t size);
} QvEntryArgs;

typedef int (*QvEntryPointFn)(const QvEntryArgs* args);

/* Called once by the program, on the main thread, when its window closes and
 * before the main loop stops: the application keeps what must survive the
 * process (preferences, the local database, queued error reports) and returns
 * within about budget_ms. Optional: a library without it is simply unloaded. */
#define QV_SHUTDOWN_SYMBOL "quorvane_app_shutdown"
typedef void (*QvShutdownFn)(uint32_t budget_ms);

#ifdef __cplusplus
}
#endif
