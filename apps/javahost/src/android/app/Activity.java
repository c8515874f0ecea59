package android.app;

import android.content.Context;
import android.content.pm.PackageManager;
import com.orbina.javahost.Record;

/** The app's activity, as far as the engine reaches it: its package manager. */
public class Activity extends Context {
    private final PackageManager packageManager = new PackageManager();

    public PackageManager getPackageManager() {
        Record.call("android.app.Activity", "getPackageManager");
        return packageManager;
    }
}
