// Prints every call of a cases file through Till.PrintOnce of
// docs/clients/csharp.md and writes their results.
//   mono check.exe ENDPOINT CASES RESULTS
// CASES holds one call a line, "KEY<tab>PRINTER<tab>TICKET" in UTF-8;
// RESULTS gets each call's result a line.
using System.Collections.Generic;
using System.IO;

public static class Check
{
    public static void Main(string[] args)
    {
        var results = new List<string>();
        foreach (var line in File.ReadAllLines(args[1]))
        {
            var fields = line.Split(new[] { '\t' }, 3);
            results.Add(Till.PrintOnce(args[0], fields[2], int.Parse(fields[1]),
                                       fields[0]));
        }
        File.WriteAllLines(args[2], results);
    }
}
