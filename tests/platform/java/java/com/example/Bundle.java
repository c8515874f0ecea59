package com.example;

/** A small object with constructors, an instance method and an instance field. */
public class Bundle {
    public int size = 1;

    public Bundle() {}
    public Bundle(int size) { this.size = size; }

    public String getString(String key, String fallback) { return "channel".equals(key) ? "store" : fallback; }
}
