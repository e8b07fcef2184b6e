// Micro-controller link driver (id 6): commands to the power-management
// micro-controller over /dev/ttyAMA2, one 8-byte frame at a time, each
// answered; the answers give its firmware version and its input status
// (supply, ignition, reset, key, temperature). A second thread updates its
// firmware through its ROM serial bootloader. The driver manager of this
// model does not create it; on a host the port is a pseudo-terminal whose
// other end a test plays.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "CDriverCommon.h"
#include "MicomFrame.h"

class CMicom : public CDriverCommon {
public:
    CMicom(int id, const char* name);
    ~CMicom() override;

    // Ready, ACC and DC back to 1; starts no thread.
    int Create() override;
    // Stops the command thread, then the update thread.
    int Destroy() override;
    int Enable() override;
    int Disable() override;

    // Opens the port and starts the command thread: 1, or 0 when it runs
    // already or cannot start.
    int StartCommandThread();
    // Queues a command (ids 1 to 12; others are refused). A full queue of
    // 20 drops its oldest.
    void SendCommand(int cmd);
    void SendCommand(int cmd, int reg, int data);
    int GetQueueCount();

    int GetMicomKey();
    int GetMicomACC();
    int GetMicomDC();
    int GetMicomTemperature();
    void SetMicomKey(int v) { m_key.store(v); }
    void SetMicomACC(int v) { m_acc.store(v); }
    void SetMicomDC(int v) { m_dc.store(v); }
    void SetMicomTemperature(int v) { m_temperature.store(v); }
    void SetReady(int v) { m_ready.store(v); }
    int IsReady() { return m_ready.load(); }
    // The 10-character version text ("0.00" before the first answer).
    void GetVersion(char* text);

    // Keeps the firmware path and raises the upgrade-mode line; the update
    // starts when the micro-controller answers MICOM_CMD_UPGRADE_RESET.
    void MicomUpgrade(const char* path);
    void SetUpgradeMode();
    void ClearUpgradeMode();
    // 1 while the update thread runs.
    int IsUpgrading() { return m_updateRun.load(); }

    // Tests: how long an answer is awaited (20 s) and the command thread's
    // pause between steps.
    void SetAnswerTimeout(int ms) { m_answerTimeoutMs.store(ms); }
    void SetCommandPause(int ms) { m_commandPauseMs.store(ms); }

private:
    struct Entry {
        uint8_t cmd, reg, data;
    };

    static void* MicomCommandThreadMain(void* self);
    static void* MicomUpgradeThreadMain(void* self);
    void MicomCommandThread();
    void MicomUpgradeThread();
    void Push(Entry e);
    bool Peek(Entry* e);
    void Delete();
    void Handle(const MICOM_FRAME& f);
    // Sleeps ms in 1 ms steps; false as soon as run is clear.
    static bool Pause(const std::atomic<int>& run, int ms);
    void StartUpdateThread();
    // The update's steps against the bootloader on fd.
    bool UpgradeLoop(int fd, const uint8_t* image, size_t size);
    // The next byte of the bootloader: ACK 0x79, NACK 0x1F, -1 after the time-out.
    int AwaitAck(int fd);

    std::mutex m_queueMutex;
    Entry m_queue[20] = {};
    int m_count = 0;
    uint8_t m_seq = 0;

    char m_version[10] = "0.00";
    std::atomic<int> m_ready{1}, m_key{0}, m_acc{1}, m_dc{1}, m_temperature{0};
    char m_path[128] = {};

    pthread_t m_commandThread{};
    bool m_commandStarted = false;
    std::atomic<int> m_commandRun{0};
    pthread_t m_updateThread{};
    bool m_updateStarted = false;
    std::atomic<int> m_updateRun{0};
    std::atomic<int> m_commandPauseMs{10};
    std::atomic<int> m_updatePauseMs{5};
    std::atomic<int> m_answerTimeoutMs{20000};
    int m_fd = -1;
};
