package android.content.pm;

import com.orbina.javahost.Record;
import com.orbina.javahost.Settings;

/** The package manager, as far as the engine reaches it: the app's own information. */
public class PackageManager {
    public static final String NAME = "android.content.pm.PackageManager";
    public static final int GET_META_DATA = 128;

    /** A package this device does not have. */
    public static class NameNotFoundException extends Exception {
        public NameNotFoundException(String name) { super(name); }
    }

    /**
     * The app's information; it carries the manifest meta-data only when the flags ask for it. Another
     * package is not found; a host never told its app's name (no engine side installed it) takes any
     * name for its app's.
     */
    public ApplicationInfo getApplicationInfo(String packageName, int flags) throws NameNotFoundException {
        Record.call(NAME, "getApplicationInfo", packageName, flags);
        String app = Settings.packageName();
        if (packageName == null || (!app.isEmpty() && !packageName.equals(app))) throw new NameNotFoundException(packageName);
        return new ApplicationInfo((flags & GET_META_DATA) != 0 ? ApplicationInfo.appMetaData() : null);
    }
}
