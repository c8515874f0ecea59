package android.app;

import android.content.Context;
import android.content.pm.PackageManager;

/** The app's activity, as far as the engine reaches it: its package manager. */
public class Activity extends Context {
    private final PackageManager packageManager = new PackageManager();

    public PackageManager getPackageManager() { return packageManager; }
}
