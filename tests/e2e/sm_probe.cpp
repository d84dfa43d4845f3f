// A session manager for one client, for tests/e2e/test_x11_session.py: as an
// X session manager does at logout, it asks the client to save itself and
// then to end, and reports what the client told it.
//   sm_probe local|global|both SECONDS
// Prints "SESSION_MANAGER=<network ids>" once it listens. After the first
// client has registered, a line on stdin starts the save of that type with
// shutdown; once the client is done it prints "RestartStyleHint N" (-1 if
// never sent) and "RestartCommand ...", sends Die, and prints "closed" once
// the client has gone. Exit code 0, or 1 when SECONDS pass first.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct State {
    SmsConn client = nullptr;
    IceConn ice = nullptr;
    bool registered = false;
    bool saved = false;
    bool closed = false;
    int restartHint = -1;
    std::string restartCommand;
} state;

Bool AnyHost(char*) { return True; }

Status Register(SmsConn conn, SmPointer, char* previousId) {
    if (previousId) std::free(previousId);
    state.registered = true;
    return SmsRegisterClientReply(conn, SmsGenerateClientID(conn));
}
void InteractRequest(SmsConn conn, SmPointer, int) { SmsInteract(conn); }
void InteractDone(SmsConn, SmPointer, Bool) {}
void SaveRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void Phase2Request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }
void SaveDone(SmsConn, SmPointer, Bool) { state.saved = true; }
void Close(SmsConn conn, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    state.closed = true;
    IceSetShutdownNegotiation(SmsGetIceConnection(conn), False);
    IceCloseConnection(SmsGetIceConnection(conn));
    SmsCleanUp(conn);
}
void SetProperties(SmsConn, SmPointer, int count, SmProp** props) {
    for (int i = 0; i < count; ++i) {
        const SmProp* p = props[i];
        if (!std::strcmp(p->name, SmRestartStyleHint) && p->num_vals == 1 && p->vals[0].length >= 1)
            state.restartHint = static_cast<const unsigned char*>(p->vals[0].value)[0];
        if (!std::strcmp(p->name, SmRestartCommand)) {
            state.restartCommand.clear();
            for (int v = 0; v < p->num_vals; ++v) {
                if (v) state.restartCommand += ' ';
                state.restartCommand.append(static_cast<const char*>(p->vals[v].value), p->vals[v].length);
            }
        }
        SmFreeProperty(props[i]);
    }
    std::free(props);
}
void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
}
void GetProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

Status NewClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
    state.client = conn;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    callbacks->register_client.callback = Register;
    callbacks->interact_request.callback = InteractRequest;
    callbacks->interact_done.callback = InteractDone;
    callbacks->save_yourself_request.callback = SaveRequest;
    callbacks->save_yourself_phase2_request.callback = Phase2Request;
    callbacks->save_yourself_done.callback = SaveDone;
    callbacks->close_connection.callback = Close;
    callbacks->set_properties.callback = SetProperties;
    callbacks->delete_properties.callback = DeleteProperties;
    callbacks->get_properties.callback = GetProperties;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const int saveType = !std::strcmp(argv[1], "local")    ? SmSaveLocal
                         : !std::strcmp(argv[1], "global") ? SmSaveGlobal
                                                           : SmSaveBoth;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    char error[256] = "";
    if (!SmsInitialize("quellin-test", "1", NewClient, nullptr, AnyHost, sizeof error, error)) {
        std::fprintf(stderr, "sm_probe: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "sm_probe: %s\n", error);
        return 1;
    }
    // Only the local sockets are offered.
    std::vector<IceListenObj> local;
    for (int i = 0; i < count; ++i) {
        char* id = IceGetListenConnectionString(listeners[i]);
        if (!std::strncmp(id, "local/", 6) || !std::strncmp(id, "unix/", 5)) local.push_back(listeners[i]);
        std::free(id);
        IceSetHostBasedAuthProc(listeners[i], AnyHost);
    }
    char* ids = IceComposeNetworkIdList(static_cast<int>(local.size()), local.data());
    std::printf("SESSION_MANAGER=%s\n", ids);
    std::fflush(stdout);
    std::free(ids);

    bool asked = false, died = false;
    while (!state.closed && std::chrono::steady_clock::now() < end) {
        std::vector<pollfd> fds;
        for (IceListenObj l : local) fds.push_back({IceGetListenConnectionNumber(l), POLLIN, 0});
        const std::size_t client = fds.size();
        if (state.ice) fds.push_back({IceConnectionNumber(state.ice), POLLIN, 0});
        const std::size_t input = fds.size();
        if (state.registered && !asked) fds.push_back({0, POLLIN, 0});
        if (poll(fds.data(), fds.size(), 100) <= 0) continue;
        for (std::size_t i = 0; i < local.size(); ++i)
            if ((fds[i].revents & POLLIN) && !state.ice) {
                IceAcceptStatus status;
                state.ice = IceAcceptConnection(local[i], &status);
            }
        if (client < input && (fds[client].revents & (POLLIN | POLLHUP)) &&
            IceProcessMessages(state.ice, nullptr, nullptr) == IceProcessMessagesIOError)
            state.closed = true;
        if (input < fds.size() && (fds[input].revents & (POLLIN | POLLHUP))) {
            char line[64];
            if (!std::fgets(line, sizeof line, stdin)) line[0] = 0;
            asked = true;
            SmsSaveYourself(state.client, saveType, True, SmInteractStyleNone, False);
        }
        if (state.saved && !died) {
            std::printf("RestartStyleHint %d\nRestartCommand %s\n", state.restartHint, state.restartCommand.c_str());
            std::fflush(stdout);
            died = true;
            SmsDie(state.client);
        }
    }
    if (state.closed) std::puts("closed");
    std::fflush(stdout);
    return state.closed ? 0 : 1;
}
