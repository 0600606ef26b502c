// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Zelbo01 part writes or reads.
#ifndef ZELBO01_H
#define ZELBO01_H

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr P0      = 0x80;
sfr P1      = 0x90;
sfr P2      = 0xA0;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO    = 0x84;
sfr P1IO    = 0x85;
sfr P2IO    = 0x86;
sfr P0PU    = 0x88;
sfr P1PU    = 0x89;
sfr P2PU    = 0x8A;
sfr P0OD    = 0x8B;
sfr P1OD    = 0x8C;
sfr P2OD    = 0x8D;
sfr P0DB    = 0x8E;
sfr P1DB    = 0x8F;
sfr P0FSRH  = 0x91;
sfr P0FSRL  = 0x92;
sfr P1FSR   = 0x93;
sfr OSCCR   = 0x94;
sfr BITCR   = 0x95;
sfr SCCR    = 0x96;
sfr ACCSR   = 0x97;
sfr IE1     = 0x98;
sfr IE2     = 0x99;
sfr IE3     = 0x9A;
sfr ADCCRL  = 0x9B;
sfr ADCCRH  = 0x9C;
sfr ADCDR   = 0x9D;
sfr AMPCR   = 0x9E;
sfr BUZCR   = 0x9F;
sfr BUZDR   = 0xA1;
sfr EIPOL0  = 0xA2;
sfr EIPOL1  = 0xA3;
sfr SPICR   = 0xA4;
sfr SPISR   = 0xA5;
sfr T0CR    = 0xA6;
sfr T0DR    = 0xA7;
sfr T1CRH   = 0xA9;
sfr T1CRL   = 0xAA;
sfr T1ADRH  = 0xAB;
sfr T1ADRL  = 0xAC;
sfr T1BDRH  = 0xAD;
sfr T1BDRL  = 0xAE;
sfr T2CRH   = 0xAF;
sfr T2CRL   = 0xB1;
sfr T2ADRH  = 0xB2;
sfr T2ADRL  = 0xB3;
sfr T2BDRH  = 0xB4;
sfr T2BDRL  = 0xB5;
sfr WDTDR   = 0xB6;
sfr WDTCR   = 0xB7;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
